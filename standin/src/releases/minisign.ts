// Minisign signing for the stand-in's release host: an Ed25519 key pair made
// when the stand-in starts (never stored), and signatures in minisign's text
// form, prehashed ("ED", over BLAKE2b-512 of the file) or legacy ("Ed").
import { createHash, generateKeyPairSync, randomBytes, sign, type KeyObject } from "node:crypto";

export interface SigningKey {
  keyId: Buffer; // 8 bytes, as stored in the key and signature lines
  privateKey: KeyObject;
  publicKey: Buffer; // 32 bytes
}

export function makeSigningKey(): SigningKey {
  const { privateKey, publicKey } = generateKeyPairSync("ed25519");
  const jwk = publicKey.export({ format: "jwk" });
  return { keyId: randomBytes(8), privateKey, publicKey: Buffer.from(jwk.x!, "base64url") };
}

/** Key id as minisign prints it: upper-case hex, most significant byte first. */
export function keyIdText(key: SigningKey): string {
  return Buffer.from(key.keyId).reverse().toString("hex").toUpperCase();
}

/** The two-line public key text. */
export function publicKeyText(key: SigningKey): string {
  const line = Buffer.concat([Buffer.from("Ed"), key.keyId, key.publicKey]).toString("base64");
  return `untrusted comment: minisign public key ${keyIdText(key)}\n${line}\n`;
}

export interface SignOptions {
  trustedComment: string;
  prehashed?: boolean;
}

/** The four-line signature text of `data`. */
export function signText(key: SigningKey, data: Buffer, options: SignOptions): string {
  const prehashed = options.prehashed ?? true;
  const message = prehashed ? createHash("blake2b512").update(data).digest() : data;
  const signature = sign(null, message, key.privateKey);
  const line = Buffer.concat([Buffer.from(prehashed ? "ED" : "Ed"), key.keyId, signature]).toString("base64");
  const global = sign(null, Buffer.concat([signature, Buffer.from(options.trustedComment, "utf8")]), key.privateKey);
  return (
    "untrusted comment: signature from the stand-in's release key\n" +
    `${line}\ntrusted comment: ${options.trustedComment}\n${global.toString("base64")}\n`
  );
}



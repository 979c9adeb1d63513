// Minisign signing for the stand-in's release host: an Ed25519 key pair made
// when the stand-in starts (never stored), and signatures in minisign's text
// form, prehashed ("ED", over BLAKE2b-512 of the file) or legacy ("Ed").
import { createHash, createPrivateKey, createPublicKey, randomBytes, sign, type KeyObject } from "node:crypto";

export interface SigningKey {
  keyId: Buffer; // 8 bytes, as stored in the key and signature lines
  privateKey: KeyObject;
  publicKey: Buffer; // 32 bytes
}

// An Ed25519 private key in PKCS #8 DER is this prefix and the 32-byte seed;
// its public key in SPKI DER ends with the 32 bytes of the key.
const ed25519Pkcs8Prefix = Buffer.from("302e020100300506032b657004220420", "hex");

export function makeSigningKey(): SigningKey {
  // Made from a random seed, not with generateKeyPairSync: on Node 20 the
  // generation's job object, freed by a garbage collection that runs while
  // the new key is exported, waits on a lock the export holds, and the
  // process hangs for good (seen as a stand-in that never started).
  const privateKey = createPrivateKey({ key: Buffer.concat([ed25519Pkcs8Prefix, randomBytes(32)]), format: "der", type: "pkcs8" });
  const spki = createPublicKey(privateKey).export({ format: "der", type: "spki" });
  return { keyId: randomBytes(8), privateKey, publicKey: Buffer.from(spki.subarray(spki.length - 32)) };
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



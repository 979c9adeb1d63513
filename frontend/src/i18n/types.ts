/**
 * Shapes of the interface-text trees. The English tree is the reference: the
 * Chinese modules must satisfy `UiTextTree<typeof english>`, which rejects a
 * missing key, an extra key and a group where a text belongs (and back).
 */
export type UiTextTree<T> = {
  readonly [K in keyof T]: T[K] extends string ? string : T[K] extends readonly string[] ? readonly string[] : UiTextTree<T[K]>;
};

type Join<Head extends string, Tail extends string> = `${Head}.${Tail}`;

/**
 * Every dotted key of a text tree that ends on a text. Lists of texts are
 * read whole with `returnObjects`, so they are no plain keys.
 */
export type UiTextPaths<T> = {
  [K in keyof T & string]: T[K] extends string ? K : T[K] extends readonly string[] ? never : Join<K, UiTextPaths<T[K]>>;
}[keyof T & string];

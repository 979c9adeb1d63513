// One module per REST endpoint of the service; later features add theirs here.
export * from "./define-endpoint";
export * from "./user-info";
export * from "./knowledge";
export * from "./hotwords";

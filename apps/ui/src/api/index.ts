// The pages' way to the back end: command client, wrappers, events and records.
export * from "./client";
export * from "./commands";
export * from "./events";
export * from "./subscriptions";
export * from "./mediaUrl";
export type * from "./types";

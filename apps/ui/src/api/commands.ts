// The back-end commands as the pages call them: one wrapper per command, written from the
// command table (./wire/commands, by velto_wire_ts), each sending its command's exact name and
// argument keys and raising its change notice once it succeeded. Results come back unchanged.
export * from "./wire/commands";

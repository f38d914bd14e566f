// The data types a drag carries between the console's panels (a library song dropped on the
// setlist, on the sidebar's Setlist tab or anywhere over the frame).
export const SONG_ID_DRAG_TYPE = "application/x-velto-song-id";

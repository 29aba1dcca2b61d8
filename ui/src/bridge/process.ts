import { invoke } from "./transport";

/** Ends the application with status 0, as the tray's Quit does. */
export const quitApp = () => invoke<null>("plugin:process|exit");

import { invoke } from "./transport";

/** Opens an http, https, mailto or tel URL in the user's default program. */
export const openUrl = (url: string) => invoke<null>("plugin:opener|open_url", { url });

/** Shows the folder of Sonorix's log file in the file manager (the core knows which folder). */
export const openLogFolder = () => invoke<null>("plugin:opener|open_log_folder", {});

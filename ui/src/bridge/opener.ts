import { invoke } from "./transport";

/** Opens an http, https, mailto or tel URL in the user's default program. */
export const openUrl = (url: string) => invoke<null>("plugin:opener|open_url", { url });

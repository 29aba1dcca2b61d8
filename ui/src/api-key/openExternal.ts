import { openUrl } from "../bridge";

/** Opens a web address in the default browser; when the opener fails, in a new browser window. */
export async function openExternal(url: string): Promise<void> {
  try {
    await openUrl(url);
  } catch (error) {
    console.error("Failed to open link:", error);
    window.open(url, "_blank", "noopener,noreferrer");
  }
}

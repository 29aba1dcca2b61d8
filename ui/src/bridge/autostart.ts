import { invoke } from "./transport";

// Start at login, through the host's autostart entry.
export const autostart = {
  enable: () => invoke<null>("plugin:autostart|enable"),
  disable: () => invoke<null>("plugin:autostart|disable"),
  isEnabled: () => invoke<boolean>("plugin:autostart|is_enabled"),
};

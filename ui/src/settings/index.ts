export { SettingsModel, initialSettingsState, type SettingsState } from "./SettingsModel";
export { SettingsFile, settingsFile, SETTINGS_FILE } from "./settingsFile";
export {
  DEFAULT_SETTINGS,
  type HotkeyMode,
  type PersistedSettings,
  type SettingKey,
} from "./settingsDefaults";
export { activeKeyFor, isProviderId, PROVIDERS, type ProviderId } from "./activeKey";

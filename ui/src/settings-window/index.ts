export { SettingsWindow, type SettingsWindowProps } from "./SettingsWindow";
export { settingsTabMemory, TabMemory, SETTINGS_TABS } from "./settingsTabs";

export { SettingsModel, initialSettingsState, type SettingsState } from "./SettingsModel";
export { SettingsFile, settingsFile, SETTINGS_FILE } from "./settingsFile";
export {
  DEFAULT_SETTINGS,
  isPasteMethod,
  PASTE_METHODS,
  type HotkeyMode,
  type PasteMethod,
  type PersistedSettings,
  type SettingKey,
} from "./settingsDefaults";
export {
  activeKeyFor,
  isProviderId,
  LOCAL_PROVIDER,
  needsApiKey,
  PROVIDERS,
  type ProviderId,
} from "./activeKey";
export { cleanReplacement, type Replacement } from "./replacementRules";
export {
  programsArgument,
  sameProgram,
  type PasteTarget,
  type ProgramPasteMethod,
} from "./pasteMethods";
export {
  termRefusal,
  TERM_REFUSALS,
  VOCABULARY_TERM_MAX_LENGTH,
  type TermRefusal,
} from "./vocabularyTerms";

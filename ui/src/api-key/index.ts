// What the settings window's API tab and the first-run wizard share.
export { ApiTab, type ApiTabProps } from "./ApiTab";
export { ProviderButtons, chooseProvider, type ProviderButtonsProps } from "./ProviderButtons";
export { ModelPicker, type ModelPickerProps } from "./ModelPicker";
export { SelectField, type SelectFieldProps } from "./SelectField";
export { ApiKeyField, type ApiKeyFieldProps } from "./ApiKeyField";
export { TestConnectionButton } from "./TestConnectionButton";
export { ApiKeyGuideDialog, type ApiKeyGuideDialogProps } from "./ApiKeyGuideDialog";
export { useApiKeyForm, type ApiKeyFormHandle } from "./useApiKeyForm";
export {
  ApiKeyForm,
  hasKeyText,
  storeKeyInput,
  storedKeyOf,
  type ApiKeyFormState,
} from "./ApiKeyForm";
export { useConnectStep, canConnect, MIN_KEY_LENGTH, type ConnectStep } from "./useConnectStep";
export {
  checkConnection,
  modelMissingSentence,
  testConnection,
  type ConnectionResult,
  type KeyStatus,
} from "./connectionTest";
export { openExternal } from "./openExternal";
export { PlainKeyConsent, PolishModelField, ServerAddressField } from "./CustomServerFields";
export {
  checkServerAddress,
  customServerArguments,
  DEFAULT_SERVER_URL,
  KEY_WOULD_TRAVEL_UNENCRYPTED,
  SERVER_REFUSALS,
} from "./serverAddress";
export { providerHosts, type ProviderHosts } from "./providerHosts";
export {
  GROQ_KEY_PREFIX,
  OPENAI_KEY_PREFIX,
  LOCAL_PROVIDER_LINE,
  PROVIDER_BUTTONS,
  defaultModelFor,
  keyPlaceholder,
  modelOptions,
  type KeyFormVariant,
  type ProviderChoice,
} from "./providerChoices";
export { focusRing, sectionLabel, textField } from "./styles";

import { useEffect, useMemo } from "react";
import { useModel } from "../root/useModel";
import type { SettingsModel } from "../settings";
import { ApiKeyForm, type ApiKeyFormState } from "./ApiKeyForm";

export interface ApiKeyFormHandle {
  state: ApiKeyFormState;
  form: ApiKeyForm;
}

/**
 * The API tab's state for as long as the calling view exists; refilled when the view appears
 * and whenever the selected provider changes; a change of model drops a "not listed" verdict.
 */
export function useApiKeyForm(settings: SettingsModel): ApiKeyFormHandle {
  const form = useMemo(() => new ApiKeyForm(settings), [settings]);
  const {
    apiProvider: provider,
    sttModel,
    customServerUrl,
    customPlainKeyAllowedFor,
  } = useModel(settings);
  useEffect(() => {
    form.refill();
  }, [form, provider]);
  useEffect(() => {
    form.modelChanged();
  }, [form, sttModel]);
  useEffect(() => {
    form.serverChanged();
  }, [form, customServerUrl, customPlainKeyAllowedFor]);
  useEffect(() => () => form.dispose(), [form]);
  return { state: useModel(form), form };
}

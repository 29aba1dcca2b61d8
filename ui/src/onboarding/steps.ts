/** The wizard's steps in order; the titles are carried along, only the numbers are shown. */
export const ONBOARDING_STEPS = [
  { id: "welcome", title: "Welcome" },
  { id: "api", title: "Connect AI" },
  { id: "hardware", title: "Hardware" },
  { id: "hotkey", title: "Setup" },
  { id: "finish", title: "Ready" },
] as const;

export type OnboardingStepId = (typeof ONBOARDING_STEPS)[number]["id"];

export const LAST_STEP = ONBOARDING_STEPS.length - 1;

/** Share of the progress bar filled on a step: 20 % on the first, 100 % on the last. */
export const progressOf = (stepIndex: number) => (stepIndex + 1) / ONBOARDING_STEPS.length;

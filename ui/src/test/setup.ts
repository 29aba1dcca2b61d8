import "@testing-library/jest-dom/vitest";
import { cleanup } from "@testing-library/react";
import { MotionGlobalConfig } from "motion/react";
import { afterEach } from "vitest";

// Animations finish at once so that presence changes are visible without waiting.
MotionGlobalConfig.skipAnimations = true;

afterEach(() => {
  cleanup();
});

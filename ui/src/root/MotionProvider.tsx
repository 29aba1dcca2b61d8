import { domAnimation, LazyMotion } from "motion/react";
import type { ReactNode } from "react";

/** Animation features for the `m` components (no drag or layout animation: smaller bundle). */
export function MotionProvider({ children }: { children: ReactNode }) {
  return (
    <LazyMotion features={domAnimation} strict>
      {children}
    </LazyMotion>
  );
}

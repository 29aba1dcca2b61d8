import { invoke } from "./transport";

// The host's operations on the app's own window. Sizes are physical pixels.

const op = (name: string) => `plugin:window|${name}`;

export interface PhysicalSize {
  width: number;
  height: number;
}

export const appWindow = {
  setSize: (width: number, height: number) => invoke<null>(op("set_size"), { width, height }),
  center: () => invoke<null>(op("center")),
  setResizable: (value: boolean) => invoke<null>(op("set_resizable"), { value }),
  startDragging: () => invoke<null>(op("start_dragging")),
  show: () => invoke<null>(op("show")),
  hide: () => invoke<null>(op("hide")),
  setFocus: () => invoke<null>(op("set_focus")),
  setAlwaysOnTop: (value: boolean) => invoke<null>(op("set_always_on_top"), { value }),
  innerSize: () => invoke<PhysicalSize>(op("inner_size")),
  isVisible: () => invoke<boolean>(op("is_visible")),
  scaleFactor: () => invoke<number>(op("scale_factor")),
};

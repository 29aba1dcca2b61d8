import { History, Power, Settings } from "lucide-react";
import { useEffect, useRef, useState, type KeyboardEvent, type ReactNode } from "react";
import { createPortal } from "react-dom";

export interface OverlayMenuActions {
  openSettings: () => void;
  openHistory: () => void;
  quit: () => void;
}

interface OverlayMenuProps {
  actions: OverlayMenuActions;
  /** Closes the menu while true (a recording started: the bar is needed). */
  closeWhen: boolean;
  /** The gear's look, faint until the pointer is over the bar. */
  gearClassName: string;
}

/**
 * The pointer may stray out of the small window for a moment on its way to an item; once it has
 * been out longer than this, it went elsewhere and the menu closes. The overlay never takes the
 * keyboard, so a click in another program is not heard: leaving the window stands for it.
 */
export const MENU_LEAVE_GRACE_MS = 600;

/**
 * The gear and its menu: Settings, History and Quit, the way to every part without a tray. It
 * fits inside the overlay's 400 by 95 bar beside the gear, so the window keeps its size, and it
 * is drawn over everything in the page, the history panel included. Arrow keys, Home and End move
 * between the items; Escape and Tab close it, and so do a press outside it, the pointer leaving
 * the window, and a recording starting.
 */
export function OverlayMenu({ actions, closeWhen, gearClassName }: OverlayMenuProps) {
  const [open, setOpen] = useState(false);
  const [place, setPlace] = useState({ top: 0, left: 0 });
  const gear = useRef<HTMLButtonElement>(null);
  const menu = useRef<HTMLDivElement>(null);
  const items = useRef<HTMLButtonElement[]>([]);

  const close = (refocusGear = false) => {
    setOpen(false);
    if (refocusGear) gear.current?.focus();
  };

  useEffect(() => {
    if (closeWhen) setOpen(false);
  }, [closeWhen]);

  useEffect(() => {
    if (!open) return;
    items.current[0]?.focus();
    const pressedOutside = (event: PointerEvent) => {
      const target = event.target as Node;
      if (!gear.current?.contains(target) && !menu.current?.contains(target)) setOpen(false);
    };
    let leftAt: ReturnType<typeof setTimeout> | undefined;
    const left = () => {
      clearTimeout(leftAt);
      leftAt = setTimeout(() => setOpen(false), MENU_LEAVE_GRACE_MS);
    };
    const cameBack = () => clearTimeout(leftAt);
    const lostKeyboard = () => setOpen(false);
    document.addEventListener("pointerdown", pressedOutside, true);
    document.documentElement.addEventListener("mouseleave", left);
    document.documentElement.addEventListener("mouseenter", cameBack);
    window.addEventListener("blur", lostKeyboard);
    return () => {
      clearTimeout(leftAt);
      document.removeEventListener("pointerdown", pressedOutside, true);
      document.documentElement.removeEventListener("mouseleave", left);
      document.documentElement.removeEventListener("mouseenter", cameBack);
      window.removeEventListener("blur", lostKeyboard);
    };
  }, [open]);

  const choose = (action: () => void) => () => {
    close();
    action();
  };

  const moveFocus = (event: KeyboardEvent<HTMLDivElement>) => {
    const list = items.current;
    const at = list.indexOf(document.activeElement as HTMLButtonElement);
    const to: Record<string, number> = {
      ArrowDown: (at + 1) % list.length,
      ArrowUp: (at - 1 + list.length) % list.length,
      Home: 0,
      End: list.length - 1,
    };
    if (event.key in to) {
      event.preventDefault();
      list[to[event.key]!]?.focus();
    } else if (event.key === "Escape") {
      event.preventDefault();
      close(true);
    } else if (event.key === "Tab") {
      close();
    }
  };

  // Beside the gear, at the top of the bar.
  const show = (shown: boolean) => {
    const at = gear.current?.getBoundingClientRect();
    if (shown && at) setPlace({ top: at.top, left: at.right + 4 });
    setOpen(shown);
  };

  const openFromKeys = (event: KeyboardEvent<HTMLButtonElement>) => {
    if (event.key !== "ArrowDown" && event.key !== "ArrowUp") return;
    event.preventDefault();
    show(true);
  };

  items.current = [];
  const item = (index: number) => (element: HTMLButtonElement | null) => {
    if (element) items.current[index] = element;
  };

  return (
    <>
      <button
        ref={gear}
        type="button"
        title="Menu"
        aria-label="Menu"
        aria-haspopup="menu"
        aria-expanded={open}
        aria-controls="overlay-menu"
        className={gearClassName}
        onClick={() => show(!open)}
        onKeyDown={openFromKeys}
      >
        <Settings size={11} />
      </button>
      {createPortal(
        <div
          ref={menu}
          id="overlay-menu"
          role="menu"
          aria-label="Sonorix"
          aria-hidden={!open}
          inert={!open}
          onKeyDown={moveFocus}
          onMouseDown={(event) => event.stopPropagation()}
          style={place}
          className={`fixed z-50 w-32 flex-col rounded-xl border border-white/10 bg-neutral-900 p-1 shadow-lg shadow-black/60 transition-[opacity,scale,display] transition-discrete duration-150 ${open ? "flex scale-100 opacity-100 starting:scale-95 starting:opacity-0" : "hidden scale-95 opacity-0"}`}
        >
          <MenuItem
            ref={item(0)}
            icon={<Settings size={13} />}
            onClick={choose(actions.openSettings)}
          >
            Settings
          </MenuItem>
          <MenuItem
            ref={item(1)}
            icon={<History size={13} />}
            onClick={choose(actions.openHistory)}
          >
            History
          </MenuItem>
          <div role="separator" className="mx-1.5 my-0.5 h-px shrink-0 bg-white/10" />
          <MenuItem ref={item(2)} icon={<Power size={13} />} onClick={choose(actions.quit)} danger>
            Quit
          </MenuItem>
        </div>,
        document.body,
      )}
    </>
  );
}

interface MenuItemProps {
  ref: (element: HTMLButtonElement | null) => void;
  icon: ReactNode;
  onClick: () => void;
  danger?: boolean;
  children: ReactNode;
}

function MenuItem({ ref, icon, onClick, danger = false, children }: MenuItemProps) {
  const tint = danger
    ? "hover:bg-red-500/15 hover:text-red-300 focus-visible:bg-red-500/15 focus-visible:text-red-300"
    : "hover:bg-white/10 hover:text-white focus-visible:bg-white/10 focus-visible:text-white";
  return (
    <button
      ref={ref}
      type="button"
      role="menuitem"
      tabIndex={-1}
      onClick={onClick}
      className={`flex h-6 w-full shrink-0 items-center gap-2 rounded-md px-2 text-left text-xs font-medium text-white/75 outline-none transition-colors ${tint}`}
    >
      <span className="flex shrink-0 opacity-80">{icon}</span>
      {children}
    </button>
  );
}

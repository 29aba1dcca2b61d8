// The custom server's address: the same check as the core's, so the tab can say at once what the
// core would refuse. The core checks again on every call; these sentences are the ones it sends.

export const DEFAULT_SERVER_URL = "http://localhost:11434/v1";
export const MAX_SERVER_ADDRESS_LENGTH = 2000;

export const NOT_A_SERVER_ADDRESS =
  "This is not a server address: write it like http://localhost:11434/v1.";
export const ADDRESS_HOLDS_CREDENTIALS =
  "The server address must not hold a user name or password: put the key in the API Key field.";
export const ADDRESS_TOO_LONG =
  "The server address is too long: it may have at most 2000 characters.";
export const KEY_WOULD_TRAVEL_UNENCRYPTED =
  "The API key is not sent unencrypted to another computer: use an https:// address, or allow it for this server in Settings.";

/** Every sentence with which the core refuses a custom server call. */
export const SERVER_REFUSALS: readonly string[] = [
  NOT_A_SERVER_ADDRESS,
  ADDRESS_HOLDS_CREDENTIALS,
  ADDRESS_TOO_LONG,
  KEY_WOULD_TRAVEL_UNENCRYPTED,
];

export interface ServerAddress {
  encrypted: boolean;
  /** Lower-cased; an IPv6 address keeps its brackets. */
  host: string;
}

export type AddressCheck = { ok: true; address: ServerAddress } | { ok: false; problem: string };

const HOST_NAME = /^[A-Za-z0-9._\-\u0080-\uffff]+$/;
const IPV6 = /^\[[0-9A-Fa-f:.]+\]$/;

function validPort(port: string): boolean {
  if (!/^\d{1,5}$/.test(port)) return false;
  const value = Number(port);
  return value >= 1 && value <= 65535;
}

function hostOf(authority: string): string | null {
  let host = authority;
  let rest = "";
  if (authority.startsWith("[")) {
    const close = authority.indexOf("]");
    if (close < 0) return null;
    host = authority.slice(0, close + 1);
    if (!IPV6.test(host)) return null;
    rest = authority.slice(close + 1);
  } else {
    const colon = authority.indexOf(":");
    if (colon >= 0) {
      host = authority.slice(0, colon);
      rest = authority.slice(colon);
    }
    if (!HOST_NAME.test(host)) return null;
  }
  if (rest === "") return host;
  return rest.startsWith(":") && validPort(rest.slice(1)) ? host : null;
}

/**
 * An http or https address with a host, an optional port and path; no user name or password, no
 * query or fragment, no spaces. The address is taken as written (the page trims what it sends).
 */
export function checkServerAddress(text: string): AddressCheck {
  const refuse = (problem: string): AddressCheck => ({ ok: false, problem });
  if (text.length > MAX_SERVER_ADDRESS_LENGTH) return refuse(ADDRESS_TOO_LONG);
  // eslint-disable-next-line no-control-regex
  if (/[\u0000-\u0020\u007f]/.test(text)) return refuse(NOT_A_SERVER_ADDRESS);
  const scheme = /^(https?):\/\//i.exec(text);
  if (!scheme) return refuse(NOT_A_SERVER_ADDRESS);
  if (/[?#]/.test(text)) return refuse(NOT_A_SERVER_ADDRESS);
  const rest = text.slice(scheme[0].length);
  const slash = rest.indexOf("/");
  const authority = slash < 0 ? rest : rest.slice(0, slash);
  if (authority.includes("@")) return refuse(ADDRESS_HOLDS_CREDENTIALS);
  const host = hostOf(authority);
  if (host === null) return refuse(NOT_A_SERVER_ADDRESS);
  return {
    ok: true,
    address: { encrypted: scheme[1]!.toLowerCase() === "https", host: host.toLowerCase() },
  };
}

/** localhost, 127.0.0.1 or [::1]: the only hosts a key reaches over plain http unasked. */
export function isThisMachine(host: string): boolean {
  const lowered = host.toLowerCase();
  return lowered === "localhost" || lowered === "127.0.0.1" || lowered === "[::1]";
}

/** Whether a key for this address would travel unencrypted to another computer. */
export function keyWouldTravelUnencrypted(url: string): boolean {
  const check = checkServerAddress(url);
  return check.ok && !check.address.encrypted && !isThisMachine(check.address.host);
}

/** What the page sends the core about the custom server, from the settings. */
export function customServerArguments(settings: {
  customServerUrl: string;
  customPlainKeyAllowedFor: string;
}): { serverUrl: string; plainKeyAllowedFor: string | null } {
  const serverUrl = settings.customServerUrl.trim() || DEFAULT_SERVER_URL;
  return {
    serverUrl,
    plainKeyAllowedFor: settings.customPlainKeyAllowedFor || null,
  };
}

// The smallest WebKitGTK program comparable to Sonorix's idle window: a 400×95 window with one
// web view that draws in software (the same acceleration setting as the app) and one short HTML
// string. The benchmark compares Sonorix's idle memory against it. Prints "floor: page-loaded"
// on standard error once the page has loaded.
#include "bare_webview.h"

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  return run_bare_webview("<p style=\"font-family:sans-serif\">Ready</p>", nullptr, "floor");
}

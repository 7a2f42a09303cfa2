/*
 * Keeps one WindowLinks table, which SetWindowLinks replaces whole.
 */
#include "system/window_links.h"

namespace {
WindowLinks windowLinks = {};
}  // namespace

void SetWindowLinks(const WindowLinks& links) { windowLinks = links; }

const WindowLinks& GetWindowLinks() { return windowLinks; }

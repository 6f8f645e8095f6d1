#include "platform/machine/online.h"

namespace {
bool online = false;
}  // namespace

bool OnlineGame() { return online; }
void SetOnlineGame(bool on) { online = on; }

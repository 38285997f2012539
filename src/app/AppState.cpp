// The process-wide shell state.
#include "app/AppState.h"

#include <memory>

namespace {
// Holds the state behind a pointer built on first use; a reset destroys the old object, ending
// references to it.
std::unique_ptr<AppState>& instance()
{
    static std::unique_ptr<AppState> state = std::make_unique<AppState>();
    return state;
}
}  // namespace

AppState& appState() { return *instance(); }

void resetAppState() { instance() = std::make_unique<AppState>(); }

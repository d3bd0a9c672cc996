/*
 * Creates and tears down the shared message broker.
 */
#include "game/core/GameEvents.h"

void GameEvents::Init() { broker = std::make_shared<eng::MessageBroker>(); }

void GameEvents::Dispose() {
  // Detached first, so anything published during disposal finds no broker.
  std::shared_ptr<eng::MessageBroker> b = std::move(broker);
  broker.reset();
  if (b) b->Dispose();
}

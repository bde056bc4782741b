#include "platform/ui/component.h"

#include <algorithm>

namespace ui {

TComponent::TComponent(TComponent* AOwner) : FOwner(AOwner) {
  if (FOwner != nullptr) FOwner->FComponents.push_back(this);
}

TComponent::~TComponent() {
  // Owned components go first, the last created first; each unlinks itself.
  while (!FComponents.empty()) delete FComponents.back();
  if (FOwner != nullptr) std::erase(FOwner->FComponents, this);
}

}  // namespace ui

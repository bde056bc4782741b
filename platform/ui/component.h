#pragma once
// The base of every framework object: components own the components created with them as
// owner and free them when they go.

#include <functional>
#include <string>
#include <vector>

namespace ui {

class TObject {
 public:
  virtual ~TObject() = default;
};

// An event: a handler taking the object that fires it first. Fired only when assigned.
using TNotifyEvent = std::function<void(TObject* Sender)>;

class TComponent : public TObject {
 public:
  explicit TComponent(TComponent* AOwner);
  ~TComponent() override;
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  TComponent* Owner() const { return FOwner; }
  std::u16string Name;

 private:
  TComponent* FOwner;
  std::vector<TComponent*> FComponents;
};

}  // namespace ui

#pragma once
// The base of every framework object: components own the components created with them as
// owner and free them when they go.

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace ui {

class TObject {
 public:
  virtual ~TObject() = default;
  // Runs once the most derived constructor has finished; see Create.
  virtual void AfterConstruction() {}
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
  const std::vector<TComponent*>& Components() const { return FComponents; }
  std::u16string Name;

 protected:
  // Frees the owned components now, the last created first.
  void DestroyComponents();

 private:
  TComponent* FOwner;
  std::vector<TComponent*> FComponents;
};

// Constructs an object and then runs its AfterConstruction, the way a form gets its creation
// handler called after its own constructor (its stored definition) has set it up. An object
// with an owner is freed by it; one without is the caller's to delete.
template <class T, class... TArgs>
T* Create(TArgs&&... Args) {
  std::unique_ptr<T> Object(new T(std::forward<TArgs>(Args)...));
  Object->AfterConstruction();
  return Object.release();
}

}  // namespace ui

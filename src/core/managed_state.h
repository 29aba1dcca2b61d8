#pragma once

#include <any>
#include <stdexcept>
#include <typeindex>
#include <unordered_map>

namespace sonorix::core {

// Values registered once at start-up, keyed by their type, and handed to every command that
// asks for them. Values are cheap handles (shared pointers), so every holder sees one record.
class ManagedState {
 public:
  template <class T>
  void manage(T value) {
    auto [it, inserted] = values_.emplace(std::type_index(typeid(T)), std::move(value));
    if (!inserted) throw std::logic_error("state type registered twice");
  }

  template <class T>
  T get() const {
    auto it = values_.find(std::type_index(typeid(T)));
    if (it == values_.end()) throw std::logic_error("state type not registered");
    return std::any_cast<T>(it->second);
  }

  template <class T>
  bool has() const {
    return values_.contains(std::type_index(typeid(T)));
  }

 private:
  std::unordered_map<std::type_index, std::any> values_;
};

}  // namespace sonorix::core

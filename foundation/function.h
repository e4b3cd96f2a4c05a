// A callable object: nothing, or a member function bound to an object.
#pragma once

namespace orva {

template <typename Signature>
class function;

// Plain data that owns nothing: a copy calls the same member function on the same object,
// so the object must outlive every copy. `caller` is instantiated per bound class and makes
// the call with that class's member-pointer rules, reaching a virtual member's override.
template <typename R, typename... P>
class function<R(P...)> {
  class any_class;

public:
  using any_member = R (any_class::*)(P...);

  R (*caller)(const function &, P...) = nullptr; // null when empty
  any_member member = nullptr;
  void *object = nullptr;

  function() = default;

  template <typename C, typename O>
  function(R (C::*bound)(P...), O *target)
      : caller(&call<C>), member(reinterpret_cast<any_member>(bound)),
        object(static_cast<C *>(target)) {
    static_assert(sizeof(bound) == sizeof(any_member), "member pointers of one size");
  }

  explicit operator bool() const { return caller != nullptr; }

  // Calling an empty function does nothing and gives a value-initialised result.
  R operator()(P... arguments) const {
    if (!caller) return R();
    return caller(*this, arguments...);
  }

private:
  template <typename C>
  static R call(const function &self, P... arguments) {
    auto bound = reinterpret_cast<R (C::*)(P...)>(self.member);
    return (static_cast<C *>(self.object)->*bound)(arguments...);
  }
};

template <typename C, typename O, typename R, typename... P>
function<R(P...)> bind_member(R (C::*member)(P...), O *object) {
  return function<R(P...)>(member, object);
}

} // namespace orva

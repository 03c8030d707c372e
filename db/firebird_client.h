#pragma once

// Access to Firebird's own C++ interface for the files of db/: the master
// interface, a status that turns Firebird's exceptions into FirebirdError,
// and an owning pointer for its reference-counted objects.

#include <firebird/Interface.h>

#include <memory>
#include <utility>

#include "db/errors.h"

namespace db::fb {

using StatusWrapper = Firebird::ThrowStatusWrapper;

Firebird::IMaster* master();
Firebird::IUtil* util();

// Builds the error from a Firebird status (message as Firebird formats it).
FirebirdError toError(const Firebird::IStatus* status);

// Runs body(StatusWrapper*) and rethrows Firebird's exceptions as FirebirdError.
template <class Body>
decltype(auto) guarded(Body&& body) {
    struct Status {
        Status() : status(master()->getStatus()), wrapper(status) {}
        ~Status() { status->dispose(); }
        Firebird::IStatus* status;
        StatusWrapper wrapper;
    } status;
    try {
        return body(&status.wrapper);
    } catch (const Firebird::FbException& e) {
        throw toError(e.getStatus());
    }
}

// Owns one reference to a Firebird interface. Dropping the reference frees
// the object; for a cursor, transaction or attachment that was not closed
// explicitly, the engine then closes, rolls back or detaches it.
template <class T>
class Ref {
  public:
    Ref() = default;
    explicit Ref(T* object) : object_(object) {}
    Ref(Ref&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    Ref& operator=(Ref&& other) noexcept {
        if (this != &other) reset(std::exchange(other.object_, nullptr));
        return *this;
    }
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    ~Ref() { reset(); }

    T* get() const { return object_; }
    T* operator->() const { return object_; }
    explicit operator bool() const { return object_ != nullptr; }

    void reset(T* object = nullptr) {
        if (object_) object_->release();
        object_ = object;
    }
    // For close(), free(), commit() and detach(), which release the object
    // themselves when they succeed.
    void forget() { object_ = nullptr; }

  private:
    T* object_ = nullptr;
};

// Runs a closing call (close, free, rollback), which releases the object
// when it succeeds; when it fails the reference is simply dropped.
template <class T, class Call>
void finishQuietly(Ref<T>& ref, Call call) noexcept {
    if (!ref) return;
    try {
        guarded([&](StatusWrapper* status) { call(ref.get(), status); });
        ref.forget();
    } catch (...) {
        ref.reset();
    }
}

// Owns an object that is disposed rather than released (parameter-block
// builders).
struct Dispose {
    template <class T>
    void operator()(T* object) const {
        object->dispose();
    }
};
template <class T>
using Owned = std::unique_ptr<T, Dispose>;

}  // namespace db::fb

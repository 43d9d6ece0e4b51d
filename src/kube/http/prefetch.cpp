/*
 * Ties a numbered prefetch to an object's lifetime: the Prefetch holding the connection pointer
 * drops that prefetch when destroyed or assigned over, and a move passes this duty on, leaving the
 * source with nothing to drop.
 */
#include "kube/http/prefetch.h"

#include <utility>

#include "kube/http/connection.h"

namespace kube {

Prefetch::Prefetch(std::shared_ptr<Connection> connection, uint64_t number)
    : connection_(std::move(connection)), number_(number) {}

Prefetch::Prefetch(Prefetch&& other) noexcept
    : connection_(std::move(other.connection_)), number_(std::exchange(other.number_, 0)) {}

Prefetch& Prefetch::operator=(Prefetch&& other) noexcept {
  if (this != &other) {
    if (connection_) connection_->DropPrefetch(number_);
    connection_ = std::move(other.connection_);
    number_ = std::exchange(other.number_, 0);
  }
  return *this;
}

Prefetch::~Prefetch() {
  if (connection_) connection_->DropPrefetch(number_);
}

}  // namespace kube

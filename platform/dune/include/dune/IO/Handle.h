// Anything with an operating-system descriptor that IO::Poll can watch.
#pragma once

namespace DUNE {
namespace IO {

class Handle {
 public:
  virtual ~Handle() = default;
  // The descriptor; -1 when there is none.
  virtual int getNativeHandle() const = 0;
};

}  // namespace IO
}  // namespace DUNE

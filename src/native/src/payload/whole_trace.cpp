#include "payload/whole_trace.h"

#include <zlib.h>

#include "payload/inflate_step_size.h"

namespace payload {

void trace_whole_steps(std::size_t output_size, TraceStep trace, void* context, const StopCheck& should_stop) {
  StopPoint stop(should_stop);
  const std::size_t steps = output_size == 0 ? 1 : (output_size - 1) / inflate_step_size + 1;
  for (std::size_t step = 1; step < steps; ++step) {
    stop.before_step();
    trace(Z_OK, context);
  }
  stop.before_step();
  trace(Z_STREAM_END, context);
}

}  // namespace payload

// A LinuxSciService on the fake kernel, with the connectors a test gives and
// its error lines kept in err.
#pragma once

#include <sstream>
#include <utility>

#include "connector_discovery.h"
#include "fake_kernel.h"
#include "linux_sci_service.h"
#include "os_error_log.h"

struct ServiceOnFakeKernel {
    explicit ServiceOnFakeKernel(ConnectorList connectors) : outputs(std::move(connectors)) {}

    ConnectorList outputs;
    FakeKernel kernel;
    FakeOpener opener{kernel};
    std::ostringstream err;
    OsErrorLog log{err};
    LinuxSciService service{[this] { return outputs; }, "/sys/class/drm", opener, log};
};

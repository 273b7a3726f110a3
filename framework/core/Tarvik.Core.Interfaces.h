#pragma once
// What the framework asks of the application that runs it.

#include "Tarvik.Core.ClassRegistry.h"

namespace Tarvik {

enum class TApplicationType { atDesktopApplication, atXDataServer };

class IApplicationController {
    TARVIK_INTERFACE(IApplicationController, void, QStringLiteral("Tarvik.Core.Interfaces.IApplicationController"))
public:
    virtual ~IApplicationController() = default;
    // Prepares the process and runs the login; true when a user logged in.
    virtual bool Initialize() = 0;
    virtual TApplicationType GetApplicationType() = 0;
    virtual void Terminate() = 0;
};

} // namespace Tarvik

#pragma once
// The desktop's application controller: prepares the process before anything touches the
// database (the mapping, the container's services, the exception handler, the process settings),
// then runs the login. The program block resolves it from the container.

#include "Tarvik.Core.Interfaces.h"
#include "Tarvik.Persistence.Explorer.h"

#include <QLoggingCategory>

#include <functional>
#include <memory>


// Turned on (QT_LOGGING_RULES="klv.sql.debug=true"), every SQL command and its parameters go to
// standard error.
Q_DECLARE_LOGGING_CATEGORY(lcSql)

class TApplicationController : public Tarvik::IApplicationController {
public:
    // Title, registrations, the service sweep, the exception handler, the process settings, the
    // translation of the platform's texts, a first local database, then the login window, modal;
    // true when a user logged in. A missing or doubled implementation of a registered interface
    // raises before any window opens. When FimPedido answers true, the making of the first
    // database stops (its temporary file removed) and raises, and the login window does not open.
    bool Initialize() override;
    Tarvik::TApplicationType GetApplicationType() override { return Tarvik::TApplicationType::atDesktopApplication; }
    // Disconnects every connection the connection manager handed out.
    void Terminate() override;

    // The mapping (once), the audit trail, the connections and the ten interfaces, the log
    // manager, the lookup-edit manager.
    void RegisterTypes();
    // The process-wide mapping of the models "Klv", "Security", "Log" and "Migration"; a second
    // call keeps the first.
    void CreateDefaultExplorer();
    const std::shared_ptr<Tarvik::TMappingExplorer> &Explorer() const { return FExplorer; }

    // Steps that other parts of the program provide; each does nothing until it is set.
    struct TEtapas {
        std::function<void()> RegistrarGerenciadorLookup; // the lookup edits' manager, a singleton
        std::function<void()> MostrarHostFormularios;     // the form manager's invisible host form
        std::function<bool()> FimPedido;                  // an end of the program was asked for
    };
    static TEtapas &Etapas();

private:
    void criarBancoLocal();
    static bool fimPedido();

    std::shared_ptr<Tarvik::TMappingExplorer> FExplorer;
};

// Registers TApplicationController as the process's one IApplicationController.
void RegisterApplicationController();

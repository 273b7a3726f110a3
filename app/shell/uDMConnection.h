#pragma once
// The main database connection, set from config.ini. It belongs to the main thread; every other
// thread works on a clone of it (TConnectionManager).

#include "Tarvik.Persistence.Connection.h"

class TdmConnection {
public:
    // Loads the configuration (CarregarConfiguracoes).
    TdmConnection();
    TdmConnection(const TdmConnection &) = delete;
    TdmConnection &operator=(const TdmConnection &) = delete;

    // Sets the connection's parameters from config.ini; an open connection is closed first, so
    // that the next use connects with them. Main thread only.
    void CarregarConfiguracoes();

    Tarvik::TSqlConnection &Connection() { return FConnection; }

private:
    Tarvik::TSqlConnection FConnection;
};

// The process's connection module, made on first use (the start-up makes it on the main thread,
// before any worker asks for a connection). Closed when the application object goes.
TdmConnection &dmConnection();

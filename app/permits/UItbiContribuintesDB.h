#pragma once
// The extra parties of an ITBI as stored (TB_ITBI_CONTRIBUINTES), and the note about them that
// heads the ITBI's observation. The ITBI form loads them when a record is shown or duplicated and
// stores them inside the record's own save.

#include "UItbiContribuintes.h"

#include "Tarvik.Persistence.Interfaces.h"

#include <QString>

#include <cstdint>
#include <vector>

struct TItbi;

class TItbiContribuintesDB {
public:
    static const QString CaptionAdquirentes;   // "Outros Adquirentes: "
    static const QString CaptionTransmitentes; // "Outros Transmitentes: "

    // The stored parties of the ITBI, in the order they were stored.
    static std::vector<TContribuinteItbiLinha> Carregar(const Tarvik::IDBConnectionPtr &AConnection, int32_t AIdItbi);

    // Inside the caller's transaction on ADAO: the stored parties of the ITBI are replaced by
    // AContribuintes, and the ITBI's observation is headed by the note about them (a note left by
    // an earlier save is replaced, the user's own text kept). The record is flushed.
    static void Gravar(Tarvik::IDAO<> &ADAO, TItbi &AItbi, const std::vector<TContribuinteItbiLinha> &AContribuintes);

    // "Outros Adquirentes: <doc> - <name>, ..." and, on a line of its own, the transmitters; empty
    // when there are no acquirers nor transmitters (brokers go into no note).
    static QString Nota(const std::vector<TContribuinteItbiLinha> &AContribuintes);
    // The observation without the note block a save put at its head.
    static QString SemNota(const QString &AObservacao);
    // The note, then the user's text on the following lines.
    static QString ObservacaoComNota(const QString &ANota, const QString &AObservacao);
};

#pragma once
// What the property form decides without its widgets: the save checks in their order, the owner
// found by CPF/CNPJ, the versioning of a save, the exemption history entry and the texts the form
// shows. The form reads its editors into these inputs and shows what comes back.

#include "Entidades.Klv.h"

#include <QDateTime>
#include <QString>

#include <memory>
#include <optional>

class IImovelService;
class IContribuinteService;
namespace Tarvik {
class TObjectManager;
}

class TRegrasCadImovel {
public:
    static inline const QString Insercao = QStringLiteral("I");
    static inline const QString Alteracao = QStringLiteral("A");
    static inline const QString Visualizacao = QStringLiteral("C");

    static const QString MsgLocalizacaoIncompleta;
    static const QString MsgLocalizacaoExistente;
    static const QString MsgTestadaCalcamento;
    static const QString MsgTestadaIluminacao;
    static const QString MsgTestadaLimpeza;
    static const QString MsgTestadaZero;
    static const QString MsgAreaUnidade;
    static const QString MsgAreaTotal;
    static const QString MsgAreaTotalMenor;
    static const QString MsgCpfInvalido;
    static const QString MsgCnpjInvalido;
    static const QString MsgProprietarioNaoCadastrado;
    static const QString TipoHistoricoIsencao;

    // The editor a failed check puts the focus on.
    enum class TCampo {
        Distrito, Setor, Quadra, Lote, Unidade, TestadaCalcamento, TestadaIluminacao, TestadaLimpeza, TestadaImovel,
        AreaUnidade, AreaTotal
    };
    struct TFalha {
        TCampo Campo;
        QString Mensagem;
    };
    // A served frontage or a building area: whether its editor is enabled, and its value (an
    // empty editor counts as 0).
    struct TValorHabilitado {
        bool Habilitado = false;
        double Valor = 0;
    };
    struct TEntradaValidacao {
        // The five location parts; empty when the editor is empty.
        std::optional<int32_t> Partes[5];
        QString Comando;
        int32_t Codigo = 0;
        TValorHabilitado TestadaCalcamento, TestadaIluminacao, TestadaLimpeza, AreaUnidade, AreaTotal;
        double TestadaImovel = 0;
        int PosicaoSituacaoTerreno = -1;
    };

    // The save checks in order; the first that fails, or none.
    static std::optional<TFalha> ValidarImovel(const TEntradaValidacao &AEntrada, IImovelService &AImoveis);

    // The code the early location check and the save check exclude: none for an insertion.
    static int32_t CodigoExcluido(const QString &AComando, int32_t ACodigo) { return AComando == Insercao ? 0 : ACodigo; }

    // The owner's number, type and name as the form stores them: a registered taxpayer's name
    // wins over the typed one and gives its id; no digits, no number and no taxpayer.
    static void AplicarProprietario(TImovel &AImovel, const QString &ATipo, const QString &ANumero,
                                    const QString &ANomeDigitado, IContribuinteService &AContribuintes);

    // CPF (type "F") or CNPJ check of a number with digits; the error text, or empty when valid.
    static QString ValidarCpfCnpj(const QString &ATipo, const QString &ANumero);

    // The versioning of a save, inside its transaction: an insertion reserves the next code as
    // version 1; an alteration becomes a new row with the next version unless the loaded one is
    // kept; every save refreshes the web access code.
    static void AplicarVersao(TImovel &AImovel, const QString &AComando, bool AManterSequencial,
                              Tarvik::TObjectManager &AManager, IImovelService &AImoveis);

    // The exemption history entry of a save, or none: a reason given or changed, or one removed.
    static std::shared_ptr<TImovelHistorico> HistoricoIsencao(const TImovel &AImovel, const QString &AComando,
                                                              int32_t AIdIsencaoAnterior,
                                                              const QString &ADescricaoIsencao, const QString &ALogin,
                                                              const QDateTime &ADataHora);

    // "user em dd/mm/yyyy às HH:mm:ss".
    static QString UltimaAlteracao(const QString &AUsuario, const QDateTime &AData);
    // "#,0" in the Brazilian format.
    static QString FormatarInteiro(int32_t AValor);
};

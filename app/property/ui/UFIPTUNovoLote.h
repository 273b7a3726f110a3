#pragma once
// "IPTU - Novo Lote": a batch for a range of cartographic locations of an open fiscal year. The
// rules (open years, the registry's first and last location, the count of the range, the three
// refusals, the creation with the year's due dates) are in TNovoLoteIPTU; the dialog binds them.

#include "Entidades.Klv.h"
#include "UMensagemUsuario.h"

#include <QDate>
#include <QDialog>
#include <QList>
#include <QString>

#include <array>
#include <memory>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// A refusal of a new batch, with the editor it is about.
class ERecusaNovoLote : public ERecusa {
public:
    enum class TCampo { Descricao, Faixa };
    ERecusaNovoLote(TCampo ACampo, const QString &ATexto) : ERecusa(TTipoMensagem::Informacao, ATexto), FCampo(ACampo) {}
    QString ClassName() const override { return QStringLiteral("ERecusaNovoLote"); }
    TCampo Campo() const { return FCampo; }

private:
    TCampo FCampo;
};

class TNovoLoteIPTU {
public:
    using TFaixa = std::array<int32_t, 10>; // district, sector, block, plot, unit; first then last

    // Open fiscal years, newest first.
    static QList<QDate> ExerciciosAbertos();
    // A location text split at "." into its parts without leading zeros ("01.002" -> "1", "2").
    static QStringList PartesLocalizacao(const QString &ALocalizacao);
    // The properties of the range "#,0".
    static QString ContagemFaixa(const TFaixa &AFaixa);
    // The refusals in order (ERecusaNovoLote, information), else the batch with the year's due
    // dates; answers the batch (the dialog says "Lote criado com sucesso!"). AContagem is the
    // count as shown (empty or "0": none).
    static int32_t Criar(const QString &ADescricao, const QDate &AExercicio, const TParametroIptu *AParametro,
                         const TFaixa &AFaixa, const QString &AContagem);
};

class TFIPTUNovoLote : public QDialog {
    Q_OBJECT
public:
    explicit TFIPTUNovoLote(QWidget *AParent = nullptr);
    ~TFIPTUNovoLote() override;

    QComboBox *cb_data_exercicio;
    QLineEdit *ed_descricao;
    QLineEdit *ed_distrito1, *ed_setor1, *ed_quadra1, *ed_lote1, *ed_unidade1;
    QLineEdit *ed_distrito2, *ed_setor2, *ed_quadra2, *ed_lote2, *ed_unidade2;
    QLabel *lb_qtd_imoveis;
    QPushButton *bt_criar, *bt_cancelar;

    bool CriouLote() const { return FCriouLote; }
    int32_t IdLoteCriado() const { return FIdLote; }
    void bt_criarClick();
    // The count again after a location edit changed.
    void AtualizarContagem();
    // Esc and the close box: refused while the run goes on / asks before leaving without a batch.
    void reject() override;

protected:
    void showEvent(QShowEvent *AEvent) override;
    void keyPressEvent(QKeyEvent *AEvent) override;
    void closeEvent(QCloseEvent *AEvent) override;

private:
    std::array<QLineEdit *, 10> edits() const;
    void CarregarParametro();
    bool ConfirmarSaida();

    std::shared_ptr<TParametroIptu> FParametro;
    bool FCriouLote = false;
    bool FMostrado = false;
    bool FSaidaConfirmada = false;
    int32_t FIdLote = 0;
};

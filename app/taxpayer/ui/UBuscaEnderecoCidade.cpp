/*
 * Wires three button editors to their lookups so that each choice narrows the next: the unit
 * limits the cities, and the city limits the streets and districts. Registrar gives the manager
 * callbacks that read the unit and the city when they run, not when they are registered. The state
 * shared between them is FIdCidade and FNomeCidade, which cidadeResolvida refreshes from the typed
 * code before it clears the dependent editors and calls the form back. SemLimpar suspends only the
 * clearing.
 */
#include "UBuscaEnderecoCidade.h"

#include "DataService.Interfaces.Cadastros.h"
#include "Entidades.Klv.h"
#include "Tarvik.Core.Container.h"
#include "Tarvik.UI.ButtonEdit.Manager.h"
#include "Tarvik.UI.Editors.h"
#include "UFCadBairros.h"
#include "UFCadLogradouros.h"
#include "UFCadTICidade.h"

#include <QComboBox>
#include <QLabel>
#include <QScopedValueRollback>

#include <type_traits>

using namespace Tarvik;

void TBuscaEnderecoCidade::Registrar(QComboBox *AUf, TButtonEdit *ACidade, QLabel *ALbCidade, TButtonEdit *ALogradouro,
                                     QLabel *ALbLogradouro, TButtonEdit *ABairro, QLabel *ALbBairro,
                                     std::function<void()> AAposCidade, TModo AModoEndereco)
{
    // The callbacks below capture this and raw editor pointers, so this object must stay where it
    // is, and the editors alive, for as long as the manager may call them.
    FCidade = ACidade;
    FLogradouro = ALogradouro;
    FBairro = ABairro;
    FAposCidade = std::move(AAposCidade);
    auto *manager = TButtonEditManager::GetInstance().get();
    manager->RegistrarButtonEdit<TCidade, TFCadTICidade>(
        ACidade, true,
        [AUf, ALbCidade](QString &ATitulo, QString &AMensagem, QString &ADescricao, QString &ARetorno, QLabel *&ALabel,
                         TSqlCondition &AWhere, TModo &AModo) {
            ATitulo = QStringLiteral("Selecione a Cidade");
            AMensagem = QStringLiteral("Cidade não encontrada!");
            ADescricao = QStringLiteral("Descricao");
            ARetorno = QStringLiteral("Codigo");
            ALabel = ALbCidade;
            AModo = ModoSomenteBuscaLista;
            AWhere = TSqlCondition(QStringLiteral("(UF = :uf_cidade)"), {{QStringLiteral("uf_cidade"), AUf->currentText()}});
        },
        [this](const std::shared_ptr<TEntity> &, bool) { cidadeResolvida(); });
    // One generic lambda serves both lookups: ATipo is a null pointer used for its type alone,
    // which also picks the entity (TLogradouro for TFCadLogradouros, TBairro otherwise).
    auto registrarEndereco = [this, manager, AModoEndereco](TButtonEdit *AEdit, QLabel *ALabel, const QString &ANome,
                                             const QString &AMensagem, auto *ATipo) {
        using TFormEndereco = std::remove_pointer_t<decltype(ATipo)>;
        auto registro = [this, ALabel, ANome, AMensagem, AModoEndereco](QString &ATitulo, QString &AMsg, QString &ADescricao, QString &ARetorno,
                                                         QLabel *&ALbl, TSqlCondition &AWhere, TModo &AModo) {
            ATitulo = QStringLiteral("Selecione o ") + ANome;
            AMsg = AMensagem;
            ADescricao = QStringLiteral("Descricao");
            ARetorno = QString();
            ALbl = ALabel;
            AModo = AModoEndereco;
            // While no city is resolved the title and AWhere stay without a city filter.
            if (FIdCidade > 0) {
                ATitulo += QStringLiteral("   [Filtro: Cidade = ") + FNomeCidade + QLatin1Char(']');
                AWhere = TSqlCondition(QStringLiteral("(id_cidade = :id_cidade_filtro)"),
                                       {{QStringLiteral("id_cidade_filtro"), FIdCidade}});
            }
        };
        auto antes = [this](const std::shared_ptr<TEntity> &, TFTarvikUIBaseCadastro *AForm) {
            if (auto *form = dynamic_cast<TFCadEnderecoMunicipio *>(AForm)) {
                form->ibge_cidade = FCidade->text();
                form->iniciar_com_filtro = false;
            }
        };
        manager->RegistrarButtonEdit<std::conditional_t<std::is_same_v<TFormEndereco, TFCadLogradouros>, TLogradouro, TBairro>,
                                     TFormEndereco>(AEdit, true, registro, {}, antes);
    };
    registrarEndereco(ALogradouro, ALbLogradouro, QStringLiteral("Logradouro"), QStringLiteral("Logradouro não encontrado!"),
                      static_cast<TFCadLogradouros *>(nullptr));
    registrarEndereco(ABairro, ALbBairro, QStringLiteral("Bairro"), QStringLiteral("Bairro não encontrado!"),
                      static_cast<TFCadBairros *>(nullptr));
}

// The city editor resolved its code: street and district belong to the city found.
void TBuscaEnderecoCidade::cidadeResolvida()
{
    // Reset first, so that an empty or unknown code leaves no city instead of filtering by the
    // previous one.
    FIdCidade = 0;
    FNomeCidade.clear();
    const QString codigo = FCidade->text().trimmed();
    if (!codigo.isEmpty()) {
        const auto servico = GlobalContainer().Resolve<ICidadeService>();
        if (const auto cidade = servico ? servico->GetCidadeByIbge(codigo) : nullptr) {
            FIdCidade = cidade->IdCidade;
            FNomeCidade = cidade->Descricao;
        }
    }
    if (!FManter) {
        FLogradouro->clear();
        FBairro->clear();
    }
    if (FAposCidade)
        FAposCidade();
}

void TBuscaEnderecoCidade::SemLimpar(const std::function<void()> &AAcao)
{
    // Puts the former value back on return and on an exception alike, so nested calls keep the
    // editors until the outermost one ends.
    const QScopedValueRollback<bool> manter(FManter, true);
    AAcao();
}

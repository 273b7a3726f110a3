#pragma once
// The editors of a registry form bound to the mapped members of its entity. A form names the
// member once, by its member pointer:
//
//     Bind<&TNaturezaItbi::Codigo>(edtCodigo);
//
// and the entity's mapping gives the rest: the column, the maximum length of a text, the
// mandatory mark (Tag 1 for a required column), and the conversion both ways by the member's
// type. Numbers are typed with the Brazilian separators ("1.234,5"); a text that is not a value of
// the member's kind is refused with the editor's message, never stored as 0; a numeric column with
// decimals is rounded to them through TMoney. An empty editor is NULL for a nullable member
// (std::optional), the empty value otherwise (or, by choice, an empty text). A mask edit whose
// mask keeps its literals out ("9999.99.99;0;_") stores what was typed without them.
//
// Editors: line edits of the kit (text, mask, date, currency, button edit), memos, combo boxes
// (a pick list of values and texts, or the text itself), check boxes (a boolean, or a text
// stored as "S"/"N"), radio groups (a pick list by item, or the item index).
//
// Kinds a form asks for by name, where the member's type alone does not say it:
//
//     Bind<&TItbi::IdAdquirente>(ed_adquirente).Referencia();   // a lookup edit's key, 0 for none
//     Bind<&TContribuinte::Servico>(ed_servico);                // an association: its key, the same
//     Bind<&TBairro::Cidade>(ed_cidade).ReferenciaPor<&TCidade::Codigo>(); // by another column
//     Bind<&TContribuinte::CpfCnpj>(ed_cpf_cnpj).Digitos();     // a masked document kept as digits
//     Bind<&TItbi::TipoInstrumento>(ed_tipo).Indice();          // a combo's position is the code
//     Bind<&TImovel::Pavimentos>(ed_pavimentos).Contagem();     // a whole count, digits only
//     Bind<&TItbi::Matricula>(ed_matricula).TextoOuNulo();      // trimmed, NULL when empty
//     Bind<&TItbi::CartorioNotas>(ed_cartorio).NuloSeDesabilitado();
//     Bind<&TServico::IrDeducao>(ed_irrf_deducao).ZeroSeVazio();      // a number, 0 for nothing
//
// Texts refused by a kind name the field by its label on the form.

#include "Tarvik.Persistence.Interfaces.h"
#include "Tarvik.Persistence.Mapping.Members.h"

#include <QList>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

namespace Tarvik {

// The width of a line edit that holds ACaracteres characters of digits: what a bound number,
// date or short text gets, and what an unbound editor beside them takes to line up. AMargem is
// what the editor draws beside its text (a lookup edit's button takes more).
int LarguraDeEditor(const QWidget *AEditor, int ACaracteres = 16, int AMargem = 12);

// The key of the row of ATarget whose column AColumn holds AValor; null when no row does.
using TLocalizador = std::function<QVariant(const TEntityDescriptor &ATarget, const TColumnInfo &AColumn, const QVariant &AValor)>;
// The lookups through the DAO that ADAO gives when one runs (a form's, set after it is built).
TLocalizador LocalizadorDoDAO(std::function<std::shared_ptr<IDAO<>>()> ADAO);

// One entry of a pick list: the value stored and the text shown.
struct TOpcao {
    QVariant Valor;
    QString Texto;
};

class TVinculo {
public:
    TVinculo(QWidget *AEditor, const TEntityDescriptor &ADescriptor, const TColumnInfo &AColumn);
    // An association shown by its target's key in a lookup edit (always a reference).
    TVinculo(QWidget *AEditor, const TEntityDescriptor &ADescriptor, const TAssociationInfo &AAssociation,
             const TEntityDescriptor &ATarget);

    QWidget *Editor() const { return FEditor; }
    const TEntityDescriptor &Descritor() const { return *FDescriptor; }
    // The column whose type the editor's value has: the member's own, or the target's key for an
    // association.
    const TColumnInfo &Coluna() const { return *FColumn; }
    // The member bound and the column of the entity's table that stores it.
    const QString &Membro() const;
    const QString &NomeDaColuna() const;
    // The member's value, and a value written into it (an association takes the key).
    QVariant Ler(const TEntity &AEntity) const;
    void Gravar(TEntity &AEntity, const QVariant &AValor) const;

    // A pick list: a combo box shows the texts (in this order) and stores the values; a radio
    // group stores the value of the item chosen.
    TVinculo &Opcoes(const QList<TOpcao> &AOpcoes);
    // A check box over a text column: the values stored when checked and when not.
    TVinculo &SimNao(const QString &ASim = QStringLiteral("S"), const QString &ANao = QStringLiteral("N"));
    // An empty editor of a nullable text stores an empty text, not NULL.
    TVinculo &TextoVazio();
    // The key of another record typed in a lookup edit, over an integer member: none is an empty
    // editor, stored as NULL or 0 (and 0 shows as empty).
    TVinculo &Referencia();
    // An association shown in a line edit by another text column C of its target (a bank by its
    // code, a city by its IBGE code): the text typed is looked up in that column when the editor
    // is read, and a text no row holds is refused.
    template <auto C> TVinculo &ReferenciaPor() { return referenciaPor(MappedDescriptorOf<C>(), MappedColumn<C>()); }
    // A text typed with a mask (CPF, CNPJ, CEP, NIT, phone) kept as its digits alone; shown in
    // the mask again. A letter or any sign outside the mask is refused.
    TVinculo &Digitos();
    // A combo box whose item index is the code stored (no item: NULL, or 0 for a plain member).
    TVinculo &Indice();
    // A whole count: digits alone (no sign, separator or letter), refused otherwise. With
    // ACortarFracao, over a numeric column without decimals: a decimal comma is taken too, and
    // what follows it is cut off.
    TVinculo &Contagem(bool ACortarFracao = false);
    // A text trimmed, NULL (or empty, for a plain member) when nothing is left; longer than the
    // column, refused.
    TVinculo &TextoOuNulo();
    // NULL (or the member's empty value) while the editor is disabled or its page hidden.
    TVinculo &NuloSeDesabilitado();
    // A number never NULL: an empty editor stores 0, and a NULL shows as 0.
    TVinculo &ZeroSeVazio();

    // A value the form would not write itself, for the check that finds a bound member also
    // written by hand (two runs, two marks); null where the member's kind has no such value.
    QVariant Marca(int ARodada) const;

    // The field's name as the user sees it: its label on the form, else the editor's name.
    QString NomeDoCampo() const;

    // The editor's value as the member takes it. Raises EcxEditValidationError with the editor's
    // message when its text is not a value of the member's kind (or not one of the pick list).
    QVariant Valor() const;
    // Shows a value of the member in the editor (of the column looked up by, for a lookup by
    // another column).
    void Mostrar(const QVariant &AValor);
    // What the editor shows (its text, check or choice), to tell whether anything showed another
    // value in it since.
    QVariant Exibido() const;
    // Switched off by the form's rules (NuloSeDesabilitado, disabled or on a hidden page) and
    // showing nothing: it stores NULL, as it shows.
    bool DesligadoEVazio() const;
    // Shows what the entity holds for the member (an association by another column: that
    // column of its target).
    void MostrarDe(const TEntity &AEntity);
    // Whether leaving the editor reads it at once: a lookup by another column is said by the
    // lookup edit itself when it is left, and read when the form is.
    bool LidoAoSair() const { return FTipo != TTipo::ReferenciaPor; }

private:
    friend class TVinculos;
    enum class TTipo { Padrao, Referencia, ReferenciaPor, Digitos, Indice, Contagem, TextoOuNulo };

    TVinculo &referenciaPor(const TEntityDescriptor &ATarget, const TColumnInfo &AColumn);
    QVariant valorDaBusca(const QString &ATexto) const;

    QVariant valorDoVinculo() const;
    QVariant valorDoEditor() const;
    QVariant valorDoTipo(const QString &AText) const;
    [[noreturn]] void recusar(const QString &AMotivo) const;
    bool desabilitado() const;
    QVariant valorDoTexto(const QString &AText) const;
    QString textoDoValor(const QVariant &AValor) const;
    int indiceDaOpcao(const QVariant &AValor) const;

    QWidget *FEditor;
    const TEntityDescriptor *FDescriptor;
    const TColumnInfo *FColumn;
    const TAssociationInfo *FAssociacao = nullptr;
    const TEntityDescriptor *FAlvo = nullptr;  // an association's target
    const TColumnInfo *FBusca = nullptr;       // the target's column a lookup goes by
    std::shared_ptr<const TLocalizador> FLocalizador;
    QList<TOpcao> FOpcoes;
    QString FSim = QStringLiteral("S"), FNao = QStringLiteral("N");
    bool FTextoVazio = false;
    TTipo FTipo = TTipo::Padrao;
    bool FNuloSeDesabilitado = false;
    bool FZeroSeVazio = false;
    bool FCortarFracao = false;
};

// The bound editors of one form.
class TVinculos {
public:
    template <auto M> TVinculo &Bind(QWidget *AEditor)
    {
        if constexpr (std::is_base_of_v<TLazyBase, TMappedValueOf<M>>)
            return add(std::make_unique<TVinculo>(AEditor, MappedDescriptorOf<M>(), MappedAssociation<M>(), MappedTargetOf<M>()));
        else
            return add(std::make_unique<TVinculo>(AEditor, MappedDescriptorOf<M>(), MappedColumn<M>()));
    }

    // Every bound editor into the entity, in the order they were bound; the first editor that
    // does not convert raises (with its message) and the entity keeps what it had.
    void FormToObject(TEntity &AEntity) const;
    void ObjectToForm(const TEntity &AEntity) const;
    // Each bound member set to its mark of ARodada (1 or 2) instead of its editor's value; and the
    // members whose mark is gone since.
    void GravarMarcas(TEntity &AEntity, int ARodada) const;
    QStringList MembrosSemMarca(const TEntity &AEntity, int ARodada) const;
    // What every bound editor shows, in the order they were bound; and the members whose editor
    // shows something else than in AExibidos (an editor the form's rules switched off and emptied
    // shows what it stores).
    QVariantList Exibidos() const;
    QStringList MembrosMostradosDeOutroModo(const QVariantList &AExibidos) const;
    // The binding of an editor, or nullptr.
    TVinculo *Of(const QWidget *AEditor) const;
    // How the lookups by another column find their row (the form's: through its DAO).
    void SetLocalizador(TLocalizador ALocalizador) { *FLocalizador = std::move(ALocalizador); }
    const std::vector<std::unique_ptr<TVinculo>> &Itens() const { return FItens; }
    bool IsEmpty() const { return FItens.empty(); }

private:
    TVinculo &add(std::unique_ptr<TVinculo> AVinculo);
    void verificarClasse(const TEntity &AEntity) const;

    std::vector<std::unique_ptr<TVinculo>> FItens;
    std::shared_ptr<TLocalizador> FLocalizador = std::make_shared<TLocalizador>();
};

} // namespace Tarvik

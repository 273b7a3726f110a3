#pragma once
// How a registry form is opened and which of its panels and buttons show: the mode set TModo,
// one bit per member (member n is bit n, as stored mode sets expect), and the form's states.

#include <QFlags>

namespace Tarvik {

enum TState { edit = 0, insert = 1, browse = 2 };

enum TStateOfVisualComponents : unsigned {
    modoCadastro = 1u << 0,
    modoBusca = 1u << 1,
    modoSomenteBusca = 1u << 2,
    modoPopup = 1u << 3,
    modoInsercao = 1u << 4,
    modoEdicao = 1u << 5,
    modoVisualizacao = 1u << 6,
    pnlGrid = 1u << 7,
    pnlBotoes = 1u << 8,
    pnlCadastro = 1u << 9,
    pnlPopup = 1u << 10,
    btnNovoVisible = 1u << 11,
    btnNovoEnabled = 1u << 12,
    btnEditarVisible = 1u << 13,
    btnEditarEnabled = 1u << 14,
    btnCancelarVisible = 1u << 15,
    btnCancelarEnabled = 1u << 16,
    btnDeletarVisible = 1u << 17,
    btnDeletarEnabled = 1u << 18,
    btnSalvarVisible = 1u << 19,
    btnSalvarEnabled = 1u << 20,
    btnImprimirVisible = 1u << 21,
    btnImprimirEnabled = 1u << 22,
};
Q_DECLARE_FLAGS(TModo, TStateOfVisualComponents)
Q_DECLARE_OPERATORS_FOR_FLAGS(TModo)

// The member of bit n (0 <= n < 23).
constexpr TStateOfVisualComponents StateOfVisualComponent(int n) { return TStateOfVisualComponents(1u << n); }

// Every Visible and Enabled bit of the six buttons.
constexpr TModo TodosOsBotoes = TModo(btnNovoVisible | btnNovoEnabled | btnEditarVisible | btnEditarEnabled |
                                      btnCancelarVisible | btnCancelarEnabled | btnDeletarVisible | btnDeletarEnabled |
                                      btnSalvarVisible | btnSalvarEnabled | btnImprimirVisible | btnImprimirEnabled);

// The mode sets in use.
// The form manager's default when the caller gives an empty set.
constexpr TModo ModoPadraoCadastro = TModo(modoCadastro | pnlGrid | pnlBotoes) | TodosOsBotoes;
// The search window of a lookup edit.
constexpr TModo ModoPadraoBusca =
    TModo(modoBusca | pnlGrid | pnlBotoes | btnNovoVisible | btnNovoEnabled | btnEditarVisible | btnCancelarVisible |
          btnCancelarEnabled | btnDeletarVisible | btnSalvarVisible | btnSalvarEnabled | btnImprimirVisible |
          btnImprimirEnabled);
// The drop-down list of a lookup edit.
constexpr TModo ModoPopupLookup = TModo(modoPopup | pnlGrid | pnlPopup);
// A search list that only lists (the property search list).
constexpr TModo ModoSomenteBuscaLista = TModo(modoSomenteBusca | pnlGrid);

} // namespace Tarvik

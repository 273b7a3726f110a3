#pragma once
// The definition of one lookup edit, as a registry form opened as its drop-down receives it. The
// lookup edits complete it; the registry form reads only the description member.

#include <QString>

namespace Tarvik {

struct RParametrosButtonEdit {
    QString FRttiMemberRetorno;   // entity member typed and shown in the edit; empty: the id member
    QString FRttiMemberDescricao; // entity member shown in the label

    QString GetRttiMemberRetorno() const { return FRttiMemberRetorno; }
    QString GetRttiMemberDescricao() const { return FRttiMemberDescricao; }
};

} // namespace Tarvik

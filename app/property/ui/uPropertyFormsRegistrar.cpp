/*
 * Binds string names to the property area's form classes by handing each pair to TFormManager.
 * RegisterPropertyForms runs once through a fixed list: forms that work on one entity are
 * registered together with that entity type, the remaining ones by form class alone. Nothing is
 * created here, and a name has to be registered before a form can be asked for by it.
 */
#include "uPropertyFormsRegistrar.h"

#include "Tarvik.UI.FormManager.h"
#include "UFBuscaImovel.h"
#include "UFCadBairros.h"
#include "UFCadFatorLocalizacao.h"
#include "UFCadImovel.h"
#include "UFCadIsencao.h"
#include "UFCadLogradouros.h"
#include "UFCadMotivoCancelamento.h"
#include "UFCadTICidade.h"
#include "UFCadTipoLogradouros.h"
#include "UFIPTUs.h"
#include "UFImoveis.h"
#include "UFParametrosImovelIPTU.h"
#include "Entidades.Klv.h"

void RegisterPropertyForms()
{
    using Tarvik::TFormManager;
    TFormManager::RegisterCadastroClass<TCidade, TFCadTICidade>(QStringLiteral("TFCadTICidade"));
    TFormManager::RegisterCadastroClass<TLogradouroTipo, TFCadTipoLogradouros>(QStringLiteral("TFCadTipoLogradouros"));
    TFormManager::RegisterCadastroClass<TLogradouro, TFCadLogradouros>(QStringLiteral("TFCadLogradouros"));
    TFormManager::RegisterCadastroClass<TBairro, TFCadBairros>(QStringLiteral("TFCadBairros"));
    TFormManager::RegisterCadastroClass<TFatorLocalizacao, TFCadFatorLocalizacao>(QStringLiteral("TFCadFatorLocalizacao"));
    TFormManager::RegisterCadastroClass<TIsencao, TFCadIsencao>(QStringLiteral("TFCadIsencao"));
    TFormManager::RegisterCadastroClass<TMotivoCancelamento, TFCadMotivoCancelamento>(QStringLiteral("TFCadMotivoCancelamento"));
    // TImovel is paired with two forms, so the entity type alone does not tell them apart; the
    // name does.
    TFormManager::RegisterCadastroClass<TImovel, TFCadImovel>(QStringLiteral("TFCadImovel"));
    TFormManager::RegisterCadastroClass<TImovel, TFBuscaImovel>(QStringLiteral("TFBuscaImovel"));
    TFormManager::RegisterFormClass<TFImoveis>(QStringLiteral("TFImoveis"));
    TFormManager::RegisterFormClass<TFIPTUs>(QStringLiteral("TFIPTUs"));
    TFormManager::RegisterFormClass<TFParametrosImovelIPTU>(QStringLiteral("TFParametrosImovelIPTU"));
}

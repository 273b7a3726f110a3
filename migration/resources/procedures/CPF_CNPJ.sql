SET TERM ^ ;
create or alter procedure CPF_CNPJ (
  VALOR varchar(14))
returns (
  RETORNO varchar(18))
as
begin
  RETORNO = null;
  if (trim(coalesce(VALOR, '')) <> '') then
  begin
    if (char_length(VALOR) = 11) then
      RETORNO = substring(VALOR from 1 for 3) || '.' || substring(VALOR from 4 for 3) || '.' ||
                substring(VALOR from 7 for 3) || '-' || substring(VALOR from 10 for 2);
    else if (char_length(VALOR) = 14) then
      RETORNO = substring(VALOR from 1 for 2) || '.' || substring(VALOR from 3 for 3) || '.' ||
                substring(VALOR from 6 for 3) || '/' || substring(VALOR from 9 for 4) || '-' ||
                substring(VALOR from 13 for 2);
  end
  suspend;
end^
SET TERM ; ^

SET TERM ^ ;
create or alter procedure localizacao_cartografica (
  distrito integer not null,
  setor integer not null,
  quadra integer not null,
  lote integer not null,
  unidade integer not null)
returns (
  localizacao varchar(24))
as
begin
  localizacao = lpad(cast(distrito as varchar(4)), 4, '0') || '.' ||
                lpad(cast(setor as varchar(4)), 4, '0') || '.' ||
                lpad(cast(quadra as varchar(4)), 4, '0') || '.' ||
                lpad(cast(lote as varchar(4)), 4, '0') || '.' ||
                lpad(cast(unidade as varchar(4)), 4, '0');
  suspend;
end^
SET TERM ; ^

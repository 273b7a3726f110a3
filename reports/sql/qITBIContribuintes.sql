select
  *
from
  tb_itbi_contribuintes
where
  id_itbi = :id_itbi

SET TERM ^ ;
CREATE OR ALTER PROCEDURE DV_MODULO10(STR varchar(50))
RETURNS (
  DV integer)
AS
DECLARE VARIABLE V_SOMA integer;
DECLARE VARIABLE V_REGISTRO integer;
DECLARE VARIABLE V_MULTIPLICADOR integer;
DECLARE VARIABLE I integer;
DECLARE VARIABLE J integer;
DECLARE VARIABLE H integer;
DECLARE VARIABLE N integer;
BEGIN
  V_SOMA = 0;
  V_MULTIPLICADOR = 2;
  I = char_length(coalesce(STR, ''));
  H = I;
  J = 1;
  WHILE (J <= I) DO
  BEGIN
    V_REGISTRO = cast(substring(STR from H for 1) as integer) * V_MULTIPLICADOR;
    IF (V_REGISTRO > 9) THEN
      V_REGISTRO = 1 + mod(V_REGISTRO, 10);
    V_SOMA = V_SOMA + V_REGISTRO;
    IF (V_MULTIPLICADOR = 2) THEN
      V_MULTIPLICADOR = 1;
    ELSE
      V_MULTIPLICADOR = 2;
    J = J + 1;
    H = H - 1;
  END
  N = V_SOMA;
  WHILE (mod(N, 10) <> 0) DO
    N = N + 1;
  DV = N - V_SOMA;
  SUSPEND;
END^
SET TERM ; ^

// glfx 1
// Debug geometry (spline lines): the vertex colour as it stands, unlit.
shared float4 g_vLight, g_vLightColor, g_vAmbient, g_vCameraPos;
shared float4x4 g_mViewInv;
float4x4 g_mWorld, g_mWorldView, g_mWorldViewProjection, g_mView, g_mViewProjection;

technique Plain
{
    pass P0
    {
        Lighting = false;
        ColorOp[0] = SelectArg1; ColorArg1[0] = Diffuse;
        AlphaOp[0] = SelectArg1; AlphaArg1[0] = Diffuse;
    }
}
